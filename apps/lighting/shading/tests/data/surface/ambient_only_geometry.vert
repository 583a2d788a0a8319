struct application_to_vertex
	{
	};


struct vertex_to_fragment
	{
	float4 HPOS : POSITION;
	float4 ___output;
	};


vertex_to_fragment main(application_to_vertex IN,
			uniform float4x4 model_view_projection,
			uniform float ___light_1_intensity,
			uniform float3 ___light_1_lightcolor,
			uniform float ___light_2_intensity,
			uniform float3 ___light_2_lightcolor)
	{
	vertex_to_fragment OUT;

	float3 Ci=float3(0,0,0);
	float3 P=0;
	float Oi=1;
	float3 ___tmp_0=0;
	float3 ___tmp_1=0;
	float3 Cl=0;
	float3 L=0;
	float Ol=0;
	float3 Ps=P;
		{
		}
		{
			{
			Cl=((___light_1_intensity).xxx)*(___light_1_lightcolor);
			}
		___tmp_1+=Cl;
			{
			Cl=((___light_2_intensity).xxx)*(___light_2_lightcolor);
			}
		___tmp_1+=Cl;
		}
	Ci=(___tmp_0)+(___tmp_1);
	OUT.HPOS=mul(model_view_projection,float4(P,1));
	OUT.___output=float4(Ci,Oi);

	return OUT;
	}
