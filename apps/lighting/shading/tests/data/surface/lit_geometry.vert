struct application_to_vertex
	{
	float4 ___1;
	float4 ___0;
	};


struct vertex_to_fragment
	{
	float4 HPOS : POSITION;
	float4 ___output;
	};


vertex_to_fragment main(application_to_vertex IN,
			uniform float Kd,
			uniform float Ks,
			uniform float roughness,
			uniform float3 ___eye_position,
			uniform float4x4 model_view_projection,
			uniform float ___light_1_intensity,
			uniform float3 ___light_1_lightcolor,
			uniform float3 ___light_1_from,
			uniform float ___light_3_intensity,
			uniform float ___light_2_intensity,
			uniform float3 ___light_2_lightcolor)
	{
	vertex_to_fragment OUT;

	float3 Ci=float3(0,0,0);
	float3 P=IN.___1.rgb;
	float3 I=normalize(P-___eye_position);
	float3 N=IN.___0.rgb;
	float Oi=1;
	float3 ___tmp_0=0;
	float3 Cl=0;
	float3 L=0;
	float Ol=0;
	float3 Ps=P;
	float3 ___tmp_1=0;
	float3 ___tmp_2=0;
		{
			{
			L=Ps-(___light_1_from);
		Cl=(((___light_1_intensity).xxx)*(___light_1_lightcolor))/((dot(L,L)).xxx);;
			L*=-1;
			}
		___tmp_0+=Cl*max(0,dot(N,normalize(L)));
			{
			L=(float3(0,0,1));
		Cl=(___light_3_intensity).xxx;;
			L*=-1;
			}
		___tmp_0+=Cl*max(0,dot(N,normalize(L)));
		}
		{
		float3 ___specular_N=N;
		float3 ___specular_V=-(I);
		float ___specular_roughness=roughness;
			{
			L=Ps-(___light_1_from);
		Cl=(((___light_1_intensity).xxx)*(___light_1_lightcolor))/((dot(L,L)).xxx);;
			L*=-1;
			float3 ___H=normalize(normalize(L)+___specular_V);
			___tmp_1+=Cl*pow(max(0,dot(___specular_N,___H)),1/___specular_roughness)*(1-step(dot(___specular_N,L),0));
			}
			{
			L=(float3(0,0,1));
		Cl=(___light_3_intensity).xxx;;
			L*=-1;
			float3 ___H=normalize(normalize(L)+___specular_V);
			___tmp_1+=Cl*pow(max(0,dot(___specular_N,___H)),1/___specular_roughness)*(1-step(dot(___specular_N,L),0));
			}
		}
		{
			{
			Cl=((___light_2_intensity).xxx)*(___light_2_lightcolor);
			}
		___tmp_2+=Cl;
		}
	Ci=((((Kd).xxx)*(___tmp_0))+(((Ks).xxx)*(___tmp_1)))+(___tmp_2);
	OUT.HPOS=mul(model_view_projection,float4(P,1));
	OUT.___output=float4(Ci,Oi);

	return OUT;
	}
